/*
 * Recognises two training actions and keeps nothing from them.
 */
#include "replies/character/training_replies.h"

void DispatchTrainingReply(AccountSession&, std::string_view action, const Json&) {
  if (action == "modify_role_data") return;
  if (action == "training") return;
}
