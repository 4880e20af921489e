#include "automation/material_collection.h"

#include "core/account_session.h"

void RunMaterialCollection(AccountSession&) {}
