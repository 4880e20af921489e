/*
 * Implements the byte stream. Every typed read and write goes through ReadValue and WriteValue,
 * which copy a value's memory image and reverse it in big-endian mode. When fewer bytes remain
 * than a value needs, the read falls back to ReadOrdered, which works byte by byte. Text reads and
 * writes choose raw GBK bytes or UTF-8 by charset name and convert with the platform codec. The
 * date pair at the end converts between OLE date-times and the wire's milliseconds since 1970.
 */
#include "core/byte_stream.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

enum class Charset { kGbk, kUtf8, kOther };

// Works on an upper-cased copy so that "utf-8" matches; an empty name means GBK, so the default
// charset argument reads raw bytes.
Charset ParseCharset(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.empty() || upper == "GBK") return Charset::kGbk;
  if (upper == "UTF-8") return Charset::kUtf8;
  return Charset::kOther;
}

// Used on decoded text and on GBK reads: "ab\0cd" becomes "ab", and a text without a zero is
// returned whole.
std::string CutAtZero(std::string s) {
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

}  // namespace

Bytes TextToUtf8Bytes(std::string_view text) { return TextToUtf8(text); }

// The zero cut comes after conversion, so a zero byte inside the UTF-8 ends the text there.
std::string Utf8BytesToText(std::string_view bytes) { return CutAtZero(Utf8ToText(bytes)); }

// A negative position (the default -1) gives 0, and one past the end is clamped: 10 bytes with
// position 20 gives 10.
int32_t ByteStream::SetBuffer(std::string_view bytes, int32_t position) {
  buffer_.assign(bytes.data(), bytes.size());
  position_ = position >= 0 ? std::min(position, GetLength()) : 0;
  return position_;
}

// Only exactly 1 selects little-endian; 2 or -1 give big-endian, so the flag that ReadOrdered and
// ReadValue test is always 0 or 1.
int32_t ByteStream::SetEndian(int32_t little_endian) {
  little_endian_ = little_endian == 1 ? 1 : 0;
  return little_endian_;
}

int32_t ByteStream::SetPosition(int32_t position) {
  position_ = std::clamp(position, 0, GetLength());
  return position_;
}

// Past the end the position is pinned to the length and 0 is returned, so a short message reads as
// zeros instead of failing.
int32_t ByteStream::ReadByte() {
  if (position_ >= GetLength()) {
    position_ = GetLength();
    return 0;
  }
  return static_cast<unsigned char>(buffer_[position_++]);
}

// Only the low eight bits are kept, so 0x1FF writes 0xFF; the byte is appended at the end whatever
// the position is.
void ByteStream::WriteByte(int32_t value) {
  buffer_.push_back(static_cast<char>(value & 0xFF));
  position_ += 1;
}

// Builds a little-endian image: in big-endian mode the first byte read goes to the last slot. With
// only 12 34 left, a big-endian ReadInt gives image 00 00 34 12, the value 0x12340000.
Bytes ByteStream::ReadOrdered(int32_t count) {
  if (count <= 0) return Bytes();
  Bytes out(static_cast<size_t>(count), '\0');
  for (int32_t i = 0; i < count; ++i) {
    char b = static_cast<char>(ReadByte());
    if (little_endian_)
      out[i] = b;
    else
      out[count - 1 - i] = b;
  }
  return out;
}

// An image shorter than count writes nothing. Big-endian mode writes from the last byte, so
// 0x01020304 goes out as 01 02 03 04.
void ByteStream::WriteOrdered(std::string_view image, int32_t count) {
  if (count <= 0 || image.size() < static_cast<size_t>(count)) return;
  if (little_endian_) {
    for (int32_t i = 0; i < count; ++i) WriteByte(static_cast<unsigned char>(image[i]));
  } else {
    for (int32_t i = count - 1; i >= 0; --i) WriteByte(static_cast<unsigned char>(image[i]));
  }
}

// The host is little-endian (x86-64, aarch64), so the memory image of a value is its
// little-endian image.
template <typename T>
T ByteStream::ReadValue() {
  T value;
  if (BytesAvailable() >= static_cast<int32_t>(sizeof(T))) {
    // Whole value present: no detour through ReadOrdered (the decoder reads many fields).
    char image[sizeof(T)];
    std::memcpy(image, buffer_.data() + position_, sizeof(T));
    // In big-endian mode the stream holds the most significant byte first, so the copy is reversed
    // into the host order.
    if (!little_endian_) std::reverse(image, image + sizeof(T));
    std::memcpy(&value, image, sizeof(T));
    position_ += static_cast<int32_t>(sizeof(T));
    return value;
  }
  // Not enough bytes: ReadOrdered pads the missing ones with zeros and leaves the position at the
  // end.
  Bytes image = ReadOrdered(sizeof(T));
  std::memcpy(&value, image.data(), sizeof(T));
  return value;
}

template <typename T>
void ByteStream::WriteValue(T value) {
  char image[sizeof(T)];
  std::memcpy(image, &value, sizeof(T));
  WriteOrdered(std::string_view(image, sizeof(T)), sizeof(T));
}

// Signed and unsigned reads differ only in how they widen: FF FF reads -1 here and 65535 from
// ReadUnsignedShort.
int32_t ByteStream::ReadShort() { return ReadValue<int16_t>(); }
void ByteStream::WriteShort(int32_t value) { WriteValue(static_cast<uint16_t>(value & 0xFFFF)); }
int32_t ByteStream::ReadUnsignedShort() { return ReadValue<uint16_t>(); }
void ByteStream::WriteUnsignedShort(int32_t value) {
  WriteValue(static_cast<uint16_t>(value & 0xFFFF));
}
int32_t ByteStream::ReadInt() { return ReadValue<int32_t>(); }
void ByteStream::WriteInt(int32_t value) { WriteValue(value); }
// Returned as int64_t so that FF FF FF FF reads as 4294967295 rather than -1.
int64_t ByteStream::ReadUnsignedInt() { return ReadValue<uint32_t>(); }
void ByteStream::WriteUnsignedInt(int64_t value) {
  // Going through uint64_t keeps the low 32 bits of a negative value: -1 writes FF FF FF FF.
  WriteValue(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
}
float ByteStream::ReadFloat() { return ReadValue<float>(); }
void ByteStream::WriteFloat(float value) { WriteValue(value); }
double ByteStream::ReadDouble() { return ReadValue<double>(); }
void ByteStream::WriteDouble(double value) { WriteValue(value); }
int64_t ByteStream::ReadInt64() { return ReadValue<int64_t>(); }
void ByteStream::WriteInt64(int64_t value) { WriteValue(value); }

double ByteStream::ReadDate() { return EpochMillisecondsToDate(ReadDouble()); }
void ByteStream::WriteDate(double date) { WriteDouble(DateToEpochMilliseconds(date)); }

// Never reads past the end: asking for 10 bytes with 4 left gives 4 and puts the position at the
// end. A count of zero or less leaves the position where it was.
Bytes ByteStream::ReadBytes(int32_t count) {
  if (count <= 0) return Bytes();
  int32_t n = std::min(count, BytesAvailable());
  Bytes out = buffer_.substr(static_cast<size_t>(position_), static_cast<size_t>(n));
  position_ += n;
  return out;
}

int32_t ByteStream::WriteBytes(std::string_view bytes) {
  buffer_.append(bytes.data(), bytes.size());
  position_ += static_cast<int32_t>(bytes.size());
  return GetLength();
}

// A GBK read consumes all count bytes even when a zero inside cuts the text; an unknown charset
// reads nothing and keeps the position.
std::string ByteStream::ReadMultiByte(int32_t count, std::string_view charset) {
  if (count < 1) return std::string();
  switch (ParseCharset(charset)) {
    case Charset::kGbk:
      return CutAtZero(ReadBytes(count));
    case Charset::kUtf8:
      return ReadUTFBytes(count);
    case Charset::kOther:
      break;
  }
  return std::string();
}

void ByteStream::WriteMultiByte(std::string_view text, std::string_view charset) {
  switch (ParseCharset(charset)) {
    case Charset::kGbk:
      WriteBytes(text);
      break;
    case Charset::kUtf8:
      WriteUTFBytes(text);
      break;
    case Charset::kOther:
      break;
  }
}

// The prefix is a 16-bit unsigned byte count in the stream's byte order.
std::string ByteStream::ReadUTF() { return ReadUTFBytes(ReadUnsignedShort()); }

bool ByteStream::WriteUTF(std::string_view text) {
  Bytes utf8 = TextToUtf8Bytes(text);
  if (utf8.size() > 0xFFFF) return false;
  WriteUnsignedShort(static_cast<int32_t>(utf8.size()));
  WriteBytes(utf8);
  return true;
}

std::string ByteStream::ReadUTFBytes(int32_t count) {
  if (count < 1) return std::string();
  int32_t n = std::min(count, BytesAvailable());
  std::string text = Utf8BytesToText(std::string_view(buffer_).substr(position_, n));
  position_ += n;
  return text;
}

void ByteStream::WriteUTFBytes(std::string_view text) { WriteBytes(TextToUtf8Bytes(text)); }

namespace {
// kEpochDate is the OLE day number of 1970-01-01, the origin of the wire's milliseconds.
constexpr double kMsPerDay = 86400000.0;
constexpr double kEpochDate = 25569.0;
}  // namespace

// Days are truncated toward zero and the remainder keeps the sign of ms, so -1000 ms gives 25569 -
// 1/86400. Milliseconds round to whole seconds: 90061500 ms is 1 day and 3661.5 s, giving 25570 +
// 3662/86400.
double EpochMillisecondsToDate(double ms) {
  if (!std::isfinite(ms)) ms = 0;
  double days = std::trunc(ms / kMsPerDay);
  double rest = std::fmod(ms, kMsPerDay);
  double seconds = std::round(rest / 1000.0);  // halves away from zero
  return kEpochDate + days + seconds / 86400.0;
}

double DateToEpochMilliseconds(double date) {
  if (!std::isfinite(date)) return 0;
  double days = std::floor(date - kEpochDate);
  // Time of day of the OLE date: to the nearest millisecond first, so that 23:59:59 stored
  // as a binary fraction does not read as 23:59:58; then fractions of a second are dropped.
  double day_start = std::floor(date);
  double ms_of_day = std::round((date - day_start) * kMsPerDay);
  // Rounding can reach a full day: 25569.99999999999 rounds to 86400000 ms, which becomes 0 ms of
  // the next day, so the result is 86400000.
  if (ms_of_day >= kMsPerDay) {
    ms_of_day -= kMsPerDay;
    days += 1;
  }
  // Whole seconds only: 1500 ms into the day gives 1000.
  double whole_seconds = std::floor(ms_of_day / 1000.0);
  return days * kMsPerDay + whole_seconds * 1000.0;
}
