/*
 * Gives the tests one table of search terms, each with the hits it must bring, in order. A test
 * takes a case, sends its term to the engines artistOnly selects and compares the results by
 * index, with kFileUrlStart put before a hit's file to form the link. The table repeats data of
 * the checked-in catalogue, so a song changed there must be changed here too.
 */
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// Ends with a slash, so a hit's file is joined on directly.
inline constexpr char kFileUrlStart[] = "http://files.velmora.example/songs/";

// A song as the checked-in catalogue holds it: "Artist - Title", seconds, and the link's
// last path piece as served.
struct ExpectedHit {
  std::string name;
  int length;
  // Already percent-encoded and compared as it stands, so it must not be encoded again: the slash
  // of "Signal/Noise" is %2F here, while a link's own query, as in ".mp3?dl=1", stays unescaped.
  std::string file;
};

// A term typed by the user, whether it goes to the artist-only engine, and the checked-in
// catalogue's hits for it in catalogue order.
struct TermCase {
  std::string term;
  // False sends the term to several engines, so one hit list has to hold for them all.
  bool artistOnly;
  // Empty means that the term must find nothing, not that the case is skipped.
  std::vector<ExpectedHit> hits;
};

inline std::vector<TermCase> CatalogueTermCases() {
  const ExpectedHit harbourLights{"Marlow Vance - Harbour Lights", 245,
                                  "Marlow%20Vance%20-%20Harbour%20Lights.mp3"};
  const ExpectedHit dontWake{"Marlow Vance - Don't Wake the Harbour", 207,
                             "Marlow%20Vance%20-%20Don%27t%20Wake%20the%20Harbour.mp3"};
  const ExpectedHit extendedMix{
      "Marlow Vance - Harbour Lights (Extended Night Mix)", 1260,
      "Marlow%20Vance%20-%20Harbour%20Lights%20%28Extended%20Night%20Mix%29.mp3"};
  const ExpectedHit glassHarbour{"Tamsin Arroway - Glass Harbour", 272,
                                 "Tamsin%20Arroway%20-%20Glass%20Harbour.mp3"};
  const ExpectedHit signalNoise{"Static/Bloom - Signal/Noise", 222,
                                "Static%2FBloom%20-%20Signal%2FNoise.mp3"};
  const ExpectedHit deadAir{"Static/Bloom - Dead Air", 89, "Static%2FBloom%20-%20Dead%20Air.mp3"};
  const ExpectedHit carrierWave{"Static/Bloom - Carrier Wave", 415,
                                "Static%2FBloom%20-%20Carrier%20Wave.wma"};
  // "HARBOUR lights" keeps only the two "harbour" songs that hold both words. "static" loses its
  // Deep Field Radio hit when artistOnly is set, since there only the title has the word.
  return {
      {"harbour", false, {harbourLights, dontWake, extendedMix, glassHarbour}},
      {"HARBOUR lights", false, {harbourLights, extendedMix}},
      {"Salt & Ember",
       false,
       {{"Marlow Vance - Salt & Ember", 754, "Marlow%20Vance%20-%20Salt%20%26%20Ember.mp3"}}},
      {"night/day",
       false,
       {{"The Quiet Orchards - Night/Day Shift", 312,
         "The%20Quiet%20Orchards%20-%20Night%2FDay%20Shift.mp3"}}},
      {"don't",
       false,
       {dontWake,
        {"Saffron Kite - Don't Look Down", 260, "Saffron%20Kite%20-%20Don%27t%20Look%20Down.ogg"}}},
      {"søndag",
       false,
       {{"Ylva Brennhølt - Søndag i Regnet", 263,
         "Ylva%20Brennh%C3%B8lt%20-%20S%C3%B8ndag%20i%20Regnet.mp3"}}},
      {"Zlatá Řeka",
       false,
       {{"Ivo Marek - Zlatá Řeka", 254, "Ivo%20Marek%20-%20Zlat%C3%A1%20%C5%98eka.mp3"}}},
      {"kald",
       false,
       {{"Ylva Brennhølt - Kald Morgen", 301, "Ylva%20Brennh%C3%B8lt%20-%20Kald%20Morgen.MP3"}}},
      {"sawmill",
       false,
       {{"Copperline & Sons - Sawmill Blues", 233,
         "Copperline%20%26%20Sons%20-%20Sawmill%20Blues.mp3?dl=1"}}},
      {"static",
       false,
       {signalNoise,
        deadAir,
        carrierWave,
        {"Deep Field Radio - Night Shift Static", 327,
         "Deep%20Field%20Radio%20-%20Night%20Shift%20Static.mp3"}}},
      {"static", true, {signalNoise, deadAir, carrierWave}},
      {"Static/Bloom", true, {signalNoise, deadAir, carrierWave}},
      {"harbour", true, {}},
      {"zzz nothing", false, {}},
  };
}

}  // namespace velmora::testing
