/*
 * Turns a reply's command and payload into a log line, an optional box and its icon. The command
 * is looked up in a fixed table whose rows name a shape and how many "|" fields that shape reads.
 * FormatHostingReply only builds these texts. RunHostingReplyTable logs them, shows the box, and
 * after a login reply enables the menu's "停止托管". ReportRefusedHandOver reuses the same texts to
 * word a failed hand-over.
 */
#include "hosting/hosting_replies.h"

#include <array>
#include <utility>

#include "core/account_log.h"
#include "core/account_session.h"
#include "hosting/hosting_commands.h"
#include "platform/gbk_text.h"
#include "platform/message_box.h"

namespace {

// Each shape picks which fields go into the line and the box. kPayload logs the payload and shows
// no box.
enum class Shape { kPayload, kPayloadBox, kTwoLines, kLogin, kLoginAgain, kFieldPair, kLook };

struct ReplyRow {
  const char* command;
  Shape shape;
  size_t fields;  // needed; fewer fall back to the payload
};

// Searched front to back and the first equal command wins. A command not listed produces no report
// at all.
constexpr std::array<ReplyRow, 14> kRows = {{
    {"msg", Shape::kPayload, 0},
    {"suc_login1", Shape::kTwoLines, 3},
    {"suc_login2", Shape::kTwoLines, 3},
    {"msg_login1", Shape::kPayloadBox, 0},
    {"msg_login2", Shape::kPayloadBox, 0},
    {"suc_login", Shape::kLogin, 5},
    {"suc2_login", Shape::kLoginAgain, 5},
    {"msg_login", Shape::kFieldPair, 2},
    {"suc_jb", Shape::kFieldPair, 2},
    {"msg_jb", Shape::kFieldPair, 2},
    {"suc_del", Shape::kFieldPair, 2},
    {"msg_del", Shape::kFieldPair, 2},
    {"suc_look", Shape::kLook, 4},
    {"msg_look", Shape::kFieldPair, 2},
}};

}  // namespace

std::vector<std::string> SplitHostingFields(std::string_view payload) {
  if (payload.empty()) return {};
  std::vector<std::string> fields = GbkSplit(payload, "|");
  // A trailing bar leaves an empty last piece, which is dropped: "a|b|" gives two fields, but
  // "a||b" keeps its empty middle field.
  if (fields.back().empty()) fields.pop_back();
  return fields;
}

std::optional<HostingReplyReport> FormatHostingReply(const std::string& command,
                                                     const std::string& payload) {
  const ReplyRow* row = nullptr;
  for (const ReplyRow& r : kRows) {
    if (command == r.command) {
      row = &r;
      break;
    }
  }
  if (!row) return std::nullopt;
  const std::vector<std::string> f = SplitHostingFields(payload);
  const bool login = row->shape == Shape::kLogin || row->shape == Shape::kLoginAgain;
  HostingReplyReport r;
  // This is set before the field count is checked, so even a short login reply enables "停止托管".
  r.enables_stop_hosting = login;
  auto set = [&r](std::string line, std::string box, MessageIcon icon) {
    r.line = std::move(line);
    r.box = std::move(box);
    r.icon = icon;
  };
  // With too few fields, the raw payload becomes both line and box. For example, "suc_login" with
  // "x|1" has 2 fields, fewer than the 5 it needs. Login shapes then take the error icon.
  if (f.size() < row->fields) {
    set(payload, payload, login ? MessageIcon::kError : MessageIcon::kInformation);
    return r;
  }
  switch (row->shape) {
    case Shape::kPayload:
      r.line = payload;
      break;
    case Shape::kPayloadBox:
      set(payload, payload, MessageIcon::kInformation);
      break;
    case Shape::kTwoLines:
      set(f[1] + "<" + f[2], f[1] + "\r\n" + f[2], MessageIcon::kInformation);
      break;
    case Shape::kLogin:
      set(f[0] + "等级：" + f[1] + ";经验：" + f[2] + ";状态：" + f[3] + "<当前操作：" + f[4],
          f[0] + "：托管登录成功！\r\n" + f[4] + "\r\n等级：" + f[1] + "\r\n经验：" + f[2] +
              "\r\n状态：" + f[3] + "\r\n当前操作：" + f[4],
          MessageIcon::kInformation);
      break;
    case Shape::kLoginAgain:
      set(f[0] + "：状态：" + f[3] + "<当前操作：" + f[4],
          f[0] + "\r\n状态：" + f[3] + "\r\n当前操作：" + f[4], MessageIcon::kInformation);
      break;
    case Shape::kFieldPair:
      set(f[0] + ":" + f[1], f[0] + "\r\n" + f[1], MessageIcon::kInformation);
      break;
    case Shape::kLook:
      set(f[0] + ";等级：" + f[1] + ";经验：" + f[2] + ";状态：" + f[3],
          f[0] + "\r\n等级：" + f[1] + "\r\n经验：" + f[2] + "\r\n状态：" + f[3],
          MessageIcon::kInformation);
      break;
  }
  return r;
}

void RunHostingReplyTable(const std::string& command, const std::string& payload) {
  const std::optional<HostingReplyReport> report = FormatHostingReply(command, payload);
  if (!report) return;
  LogAccountLine(AccountSession(), 0, report->line);
  if (report->box) MessageBox::Show(*report->box, "提示", report->icon);
  if (report->enables_stop_hosting && g_hosting_entry_hooks.enable_stop_hosting_item) {
    g_hosting_entry_hooks.enable_stop_hosting_item(true);
  }
}

void ReportRefusedHandOver(const std::string& account_key, const std::string& command,
                           const std::string& payload) {
  // The server's own words where it sent any; the row's texts where the reply has a row.
  std::string line = payload;
  std::string box = payload;
  if (const std::optional<HostingReplyReport> report = FormatHostingReply(command, payload)) {
    line = report->line;
    // "msg" has no box, so its line is shown as the box here.
    box = report->box.value_or(report->line);
  }
  // With neither a row text nor a payload, both line and box fall back to one fixed sentence.
  if (line.empty()) line = box = "托管服务器未接受该帐号";
  ReportHandOverFailure(account_key, line, box);
}
