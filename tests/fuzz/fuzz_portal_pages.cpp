// What the portals send back: check replies, error texts, encoded addresses, server-list pages
// and the 要玩网 game page. None may crash or read out of bounds, whatever the page holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/account_session.h"
#include "core/escaped_text.h"
#include "login/qq_login.h"
#include "login/server_list.h"
#include "login/yaowan_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);

  const CheckReply check = ParseCheckReply(page);
  HashPassword(page.substr(0, 40), check.salt, check.verify_code);
  HashPasswordFromMd5(page.substr(0, 32), check.salt, check.vc_type);
  ComputeGtk(page);
  UrlDecode(page);
  PortalLoginErrorText(page);

  for (const auto& value :
       {QqServerListValue(page), YaowanServerListValue(page), Wan37ServerListValue(page)}) {
    if (value) ParseServerListValue(*value);
  }
  ParseServerListValue(page);

  AccountSession session;
  ParseYaowanGamePage(session, page);
  return 0;
}
