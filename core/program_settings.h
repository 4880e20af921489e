#pragma once
// Program-wide settings the user may change by hand: "Velmora.ini" in the run directory, one
// section per subject ("QQ空间", "要玩网", ...), GBK with CRLF like every ini file of the program,
// or UTF-8 (with or without its mark) and other line ends when a user's editor wrote it so.
// A missing file or key reads as the default its caller gives, so the file holds only what
// differs; nothing here writes it unless asked.
#include <QString>
#include <string>
#include <string_view>

inline constexpr char kProgramSettingsFileName[] = "Velmora.ini";

QString ProgramSettingsPath();

// The value of key in section, or default_value when the file or the key is missing. Each call
// reads the file, so a change by hand counts from the next call on.
std::string ProgramSetting(std::string_view section, std::string_view key,
                           std::string_view default_value);

// Writes one value into the file (created when missing). False when it could not be written.
bool SetProgramSetting(std::string_view section, std::string_view key, std::string_view value);
