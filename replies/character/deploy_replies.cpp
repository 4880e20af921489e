/*
 * Both known deploy actions, and any other, return without reading the reply.
 */
#include "replies/character/deploy_replies.h"

void DispatchDeployReply(AccountSession&, std::string_view action, const Json&) {
  if (action == "up_deploy") return;
  if (action == "deploy_list") return;
}
