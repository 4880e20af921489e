#include "replies/character/training_replies.h"

void DispatchTrainingReply(AccountSession& session, std::string_view action, const Json& reply) {}
