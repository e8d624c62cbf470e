#include "downloads/TinyAudioFiles.h"

#include <array>
#include <cstdint>
#include <vector>

#include "Mp3Stream.h"

namespace velmora::testing {
namespace {

void AppendBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int byte = bytes - 1; byte >= 0; --byte) {
    out += static_cast<char>((value >> (8 * byte)) & 0xFF);
  }
}

void AppendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int byte = 0; byte < bytes; ++byte) out += static_cast<char>((value >> (8 * byte)) & 0xFF);
}

// Ogg's CRC: polynomial 0x04C11DB7, no reflection, initial value 0.
std::uint32_t OggCrc(const std::string& page) {
  std::uint32_t crc = 0;
  for (const char c : page) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
  }
  return crc;
}

// One page holding one whole packet (shorter than 255 bytes).
std::string OggPage(const std::string& packet, int sequence, int flags, std::uint64_t granule) {
  std::string page = "OggS";
  page += '\0';
  page += static_cast<char>(flags);
  AppendLittleEndian(page, granule, 8);
  AppendLittleEndian(page, 0x1234, 4);  // the stream's serial number
  AppendLittleEndian(page, static_cast<std::uint64_t>(sequence), 4);
  AppendLittleEndian(page, 0, 4);  // the CRC, filled in below
  page += '\x01';                  // one segment
  page += static_cast<char>(packet.size());
  page += packet;
  const std::uint32_t crc = OggCrc(page);
  for (int byte = 0; byte < 4; ++byte)
    page[22 + byte] = static_cast<char>((crc >> (8 * byte)) & 0xFF);
  return page;
}

std::string Atom(const char* type, const std::string& body) {
  std::string atom;
  AppendBigEndian(atom, 8 + body.size(), 4);
  atom += type;
  atom += body;
  return atom;
}

}  // namespace

std::string TinyMp3() {
  const std::uint64_t size = 40 * catalogue::kMp3FrameBytes;
  std::string file;
  while (file.size() < size) file += catalogue::Mp3BytesAt(file.size(), size);
  return file;
}

std::string TinyOggVorbis() {
  std::string identification = "\x01vorbis";
  AppendLittleEndian(identification, 0, 4);       // version
  identification += '\x02';                       // channels
  AppendLittleEndian(identification, 44100, 4);   // sample rate
  AppendLittleEndian(identification, 0, 4);       // bitrate maximum
  AppendLittleEndian(identification, 128000, 4);  // nominal
  AppendLittleEndian(identification, 0, 4);       // minimum
  identification += '\xB8';                       // block sizes 256 and 2048
  identification += '\x01';                       // framing
  std::string comments = "\x03vorbis";
  AppendLittleEndian(comments, 4, 4);
  comments += "test";
  AppendLittleEndian(comments, 0, 4);  // no comments
  comments += '\x01';
  const std::string setup = std::string("\x05vorbis") + '\x00' + '\x01';
  return OggPage(identification, 0, 0x02, 0) + OggPage(comments, 1, 0, 0) +
         OggPage(setup, 2, 0, 0) + OggPage(std::string(1, '\0'), 3, 0x04, 44100);
}

std::string TinyFlac() {
  std::string info;
  AppendBigEndian(info, 4096, 2);  // least block size
  AppendBigEndian(info, 4096, 2);  // largest
  AppendBigEndian(info, 0, 3);     // frame sizes unknown
  AppendBigEndian(info, 0, 3);
  // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples.
  const std::uint64_t packed = (std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) |
                               (std::uint64_t{15} << 36) | std::uint64_t{44100};
  AppendBigEndian(info, packed, 8);
  info += std::string(16, '\0');  // no MD5 of the audio
  std::string file = "fLaC";
  file += '\x80';  // the last block, STREAMINFO
  AppendBigEndian(file, info.size(), 3);
  return file + info;
}

std::string TinyM4a() {
  std::string ftyp = "M4A ";
  AppendBigEndian(ftyp, 0, 4);
  ftyp += "M4A isom";
  std::string mvhd(4, '\0');             // version 0, no flags
  AppendBigEndian(mvhd, 0, 8);           // created, modified
  AppendBigEndian(mvhd, 1000, 4);        // time scale
  AppendBigEndian(mvhd, 1000, 4);        // duration
  AppendBigEndian(mvhd, 0x00010000, 4);  // rate 1.0
  AppendBigEndian(mvhd, 0x0100, 2);      // volume 1.0
  mvhd += std::string(10, '\0');
  const std::array<std::uint32_t, 9> matrix = {0x00010000, 0, 0, 0,         0x00010000,
                                               0,          0, 0, 0x40000000};
  for (const std::uint32_t value : matrix) AppendBigEndian(mvhd, value, 4);
  mvhd += std::string(24, '\0');
  AppendBigEndian(mvhd, 2, 4);  // next track id
  return Atom("ftyp", ftyp) + Atom("moov", Atom("mvhd", mvhd)) + Atom("mdat", "");
}

}  // namespace velmora::testing
