/*
 * Handles role replies. get_role_list rebuilds session.roles from group 14 of the reply, and
 * get_role_list_simpe updates the experience and further fields of the role with a given id.
 * get_role_id_list and exp_change_notify are recognised and dropped.
 */
#include "replies/character/role_replies.h"

#include <optional>

#include "core/account_session.h"
#include "replies/reply_reader.h"

void DispatchRoleReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_role_id_list") return;
  if (action == "get_role_list") return OnRole_get_role_list(session, reply);
  if (action == "get_role_list_simpe") return OnRole_get_role_list_simpe(session, reply);
  if (action == "exp_change_notify") return;
}

void OnRole_get_role_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 15) return;
  std::optional<ReplyReader> entries = r.Group(14);
  if (!entries) return;
  // Every record is reset first, so a failed read leaves that role partly filled and all later
  // ones as zero records.
  session.roles.assign(entries->Size(), RoleEntry{});
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> e = entries->Group(k);
    RoleEntry& role = session.roles[k];
    // Entry element 9 is not read; reading stops at the first element of the wrong kind.
    if (!e || !(e->Read(0, role.name) && e->Read(1, role.field_1) && e->Read(2, role.role_id) &&
                e->Read(3, role.experience) && e->Read(4, role.max_experience) &&
                e->Read(5, role.level) && e->Read(6, role.field_6) && e->Read(7, role.job_name) &&
                e->Read(8, role.field_8) && e->Read(10, role.field_10) &&
                e->Read(11, role.field_11) && e->Read(12, role.field_12) &&
                e->Read(13, role.field_13) && e->Read(14, role.field_14)))
      return;
  }
}

void OnRole_get_role_list_simpe(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 10) return;
  std::optional<int32_t> role_id = r.Int(1);
  if (!role_id) return;
  for (RoleEntry& role : session.roles) {
    if (role.role_id != *role_id) continue;
    // The chain stops at its first failed read and leaves the later fields as they were. Its
    // result is not used, and the return follows either way.
    r.Read(2, role.experience) && r.Read(3, role.max_experience) && r.Read(4, role.field_10) &&
        r.Read(5, role.field_11) && r.Read(6, role.field_12) && r.Read(7, role.field_13) &&
        r.Read(8, role.field_14) && r.Read(9, role.simple_field_9);
    return;
  }
}
