/*
 * Handles the partner module's replies. The invite result is logged as success or failure, and the
 * list reply refills session.partners from its first group, one entry per partner.
 */
#include "replies/character/partners_replies.h"

#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "replies/reply_reader.h"

namespace {

// The partner module's SUCCEED, compared as a plain number.
constexpr int32_t kInvited = 2;

// Fills the 15 fields from elements 0 to 14 in order. The && chain stops at the first failed read,
// leaving the rest of p as it was.
bool ReadPartner(const ReplyReader& e, PartnerEntry& p) {
  return e.Read(0, p.partner_id) && e.Read(1, p.fields_1_3[0]) && e.Read(2, p.fields_1_3[1]) &&
         e.Read(3, p.fields_1_3[2]) && e.Read(4, p.field_4) && e.Read(5, p.field_5) &&
         e.Read(6, p.fields_6_14[0]) && e.Read(7, p.fields_6_14[1]) &&
         e.Read(8, p.fields_6_14[2]) && e.Read(9, p.fields_6_14[3]) &&
         e.Read(10, p.fields_6_14[4]) && e.Read(11, p.fields_6_14[5]) &&
         e.Read(12, p.fields_6_14[6]) && e.Read(13, p.fields_6_14[7]) &&
         e.Read(14, p.fields_6_14[8]);
}

}  // namespace

void DispatchPartnersReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "partners_invite") return OnPartners_partners_invite(session, reply);
  if (action == "partners_list") return OnPartners_partners_list(session, reply);
}

void OnPartners_partners_invite(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  // The code is compared by numeric value against kInvited; any other value logs a failure.
  const bool invited = JsonNumbersEqual(JsonToDouble(code), kInvited);
  LogAccountLine(session, 1, invited ? "邀请成功" : "邀请失败");
}

void OnPartners_partners_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<PartnerEntry>& partners = session.partners;
  const size_t count = entries->Size();
  // The vector is sized to the reply and default-filled first. After a malformed entry, the
  // entries read before it stay filled and the rest stay default.
  partners.assign(count, PartnerEntry{});
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry || !ReadPartner(*entry, partners[k])) return;
  }
}
