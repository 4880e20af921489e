/*
 * Defines the single program-wide record g_app, which start-up fills.
 */
#include "core/app_record.h"

AppRecord g_app;
