#pragma once
// A growable byte buffer with a read position and a byte order; it carries the game protocol.
// Writes append at the end; typed reads past the end read zero bytes; ReadBytes returns only
// what is present.
#include <cstdint>
#include <string>
#include <string_view>

using Bytes = std::string;

class ByteStream {
 public:
  ByteStream() = default;  // empty, position 0, big-endian

  ByteStream Copy() const { return *this; }
  int32_t SetBuffer(std::string_view bytes, int32_t position = -1);
  // Takes the bytes over without a copy; position 0.
  void TakeBuffer(Bytes&& bytes) {
    buffer_ = std::move(bytes);
    position_ = 0;
  }
  Bytes GetBuffer() const { return buffer_; }
  const Bytes& Buffer() const { return buffer_; }
  int32_t SetEndian(int32_t little_endian);
  int32_t Endian() const { return little_endian_; }
  int32_t SetPosition(int32_t position);
  int32_t GetPosition() const { return position_; }
  int32_t GetLength() const { return static_cast<int32_t>(buffer_.size()); }
  int32_t BytesAvailable() const { return GetLength() - position_; }

  int32_t ReadByte();
  void WriteByte(int32_t value);
  int32_t ReadShort();
  void WriteShort(int32_t value);
  int32_t ReadUnsignedShort();
  void WriteUnsignedShort(int32_t value);
  int32_t ReadInt();
  void WriteInt(int32_t value);
  int64_t ReadUnsignedInt();
  void WriteUnsignedInt(int64_t value);
  float ReadFloat();
  void WriteFloat(float value);
  double ReadDouble();
  void WriteDouble(double value);
  int64_t ReadInt64();
  void WriteInt64(int64_t value);
  bool ReadBoolean() { return ReadByte() != 0; }
  void WriteBoolean(int32_t value) { WriteByte(value != 0 ? 1 : 0); }

  // Dates are OLE date-times (days since 1899-12-30); on the wire milliseconds since 1970.
  double ReadDate();
  void WriteDate(double date);

  // Charsets: none or "GBK" (bytes as they are), "UTF-8"; matched case-insensitively; any
  // other reads and writes nothing.
  std::string ReadMultiByte(int32_t count, std::string_view charset = {});
  void WriteMultiByte(std::string_view text, std::string_view charset = {});
  std::string ReadUTF();
  // A text whose UTF-8 form does not fit the 16-bit count is refused: nothing is written and
  // the result is false.
  bool WriteUTF(std::string_view text);
  std::string ReadUTFBytes(int32_t count);
  void WriteUTFBytes(std::string_view text);

  Bytes ReadBytes(int32_t count);
  int32_t WriteBytes(std::string_view bytes);

  // The base of every typed read and write; the image is little-endian.
  Bytes ReadOrdered(int32_t count);
  void WriteOrdered(std::string_view image, int32_t count);

 private:
  template <typename T>
  T ReadValue();
  template <typename T>
  void WriteValue(T value);

  Bytes buffer_;
  int32_t position_ = 0;
  int32_t little_endian_ = 0;
};

// GBK text to UTF-8 bytes and back; a zero byte in the converted text ends it.
Bytes TextToUtf8Bytes(std::string_view text);
std::string Utf8BytesToText(std::string_view bytes);

// OLE date-time <-> milliseconds since 1970-01-01 00:00:00, with no time-zone shift. Defined for
// every input: NaN and infinities count as 0 ms (the epoch).
double EpochMillisecondsToDate(double ms);
double DateToEpochMilliseconds(double date);
