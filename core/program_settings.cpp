#include "core/program_settings.h"

#include "platform/profile_file.h"
#include "platform/run_directory.h"

QString ProgramSettingsPath() { return RunDirPath({kProgramSettingsFileName}); }

std::string ProgramSetting(std::string_view section, std::string_view key,
                           std::string_view default_value) {
  return ReadProfileString(ProgramSettingsPath(), section, key, default_value,
                           ProfileEncoding::kGbkOrUtf8);
}

bool SetProgramSetting(std::string_view section, std::string_view key, std::string_view value) {
  return WriteProfileString(ProgramSettingsPath(), section, key, value,
                            ProfileEncoding::kGbkOrUtf8);
}
