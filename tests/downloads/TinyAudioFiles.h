#pragma once

#include <string>

namespace velmora::testing {

// The smallest files each tag format's reader takes as that kind of file, made here byte by
// byte from the formats' own layouts (no encoder is run): their audio is silence or nothing,
// which no tag test plays.
//   - an MP3: frames of the catalogue server's silent stream (MPEG-1 Layer III, 144 bytes);
//   - an Ogg Vorbis stream: the three Vorbis header packets, each on a page of its own, and a
//     last page with one empty audio packet, every page with its CRC;
//   - a FLAC stream: "fLaC" and one STREAMINFO block (44.1 kHz, stereo, 16 bits), no frames;
//   - an M4A: "ftyp" (M4A), "moov" with its "mvhd", and an empty "mdat".
std::string TinyMp3();
std::string TinyOggVorbis();
std::string TinyFlac();
std::string TinyM4a();

}  // namespace velmora::testing
