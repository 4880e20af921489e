// velmora-frame: shows the bytes of a game request, or decodes captured reply bytes.
//   velmora-frame encode MODULE ACTION ARGS   e.g. encode Mod_Role_Base get_role_list "[12345]"
//   velmora-frame decode HEX                  a reply frame (with its length) or a bare payload
// Texts on the command line and in the output are UTF-8.
#include <QCoreApplication>

#include <cctype>
#include <cstdio>
#include <string>

#include "core/byte_stream.h"
#include "core/protocol.h"
#include "core/reply_decoding.h"
#include "core/request_encoding.h"
#include "platform/text_codec.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

bool FromHex(const std::string& hex, std::string* out) {
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    else if (!std::isspace(static_cast<unsigned char>(c)) && c != ':' && c != ',') return false;
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2)
    out->push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: velmora-frame encode MODULE ACTION ARGS\n"
               "       velmora-frame decode HEX\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitCodecNames();
  LoadProtocolTables();
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "encode" && argc == 5) {
    EncodedRequest r = BuildRequest(argv[2], argv[3], Utf8ToText(argv[4]));
    if (!r.ok()) {
      std::fprintf(stderr, "refused: %s\n", TextToUtf8(r.error).c_str());
      return 1;
    }
    std::printf("%s\n", Hex(r.frame).c_str());
    return 0;
  }
  if (command == "decode" && argc >= 3) {
    std::string joined;
    for (int i = 2; i < argc; ++i) joined += std::string(argv[i]) + " ";
    std::string bytes;
    if (!FromHex(joined, &bytes)) return Usage();
    // A whole frame carries its own length in front; a bare payload does not.
    ByteStream s;
    s.SetBuffer(bytes);
    if (bytes.size() >= 4 && static_cast<size_t>(s.ReadInt()) == bytes.size() - 4)
      bytes = bytes.substr(4);
    DecodedMessage m = DecodeReply(bytes);
    if (!m.error.empty()) {
      std::fprintf(stderr, "dropped: %s\n", m.error.c_str());
      return 1;
    }
    std::printf("module %s\naction %s\nreply %s\n", m.module.c_str(), m.action.c_str(),
                MapJsonTexts(m.reply.get(), [](std::string_view t) { return TextToUtf8(t); }).ToString().c_str());
    return m.module.empty() || m.action.empty() ? 1 : 0;
  }
  return Usage();
}
