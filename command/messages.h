// What more than one command says, in DOS's words, written once.
#pragma once

namespace messages {

// RESTORE also gives this when its target path cannot be split.
constexpr char kInvalidDrive[] = "Invalid drive specification";
constexpr char kInvalidPath[] = "Invalid path";
// REN gives this for a new name that holds a path or is too long.
constexpr char kInvalidParameter[] = "Invalid parameter";
constexpr char kParameterCount[] = "Invalid number of parameters";
constexpr char kSameDrives[] = "Source and target drives are the same";
constexpr char kNoRoom[] = "Insufficient disk space";
constexpr char kFileNotFound[] = "File not found";
constexpr char kPathNotFound[] = "Path not found";
constexpr char kCreationError[] = "File creation error";
constexpr char kOntoItself[] = "File cannot be copied onto itself";
// MD gives this for wildcards and a failed mkdir alike.
constexpr char kNoDirectory[] = "Unable to create directory";
constexpr char kUnreadableSource[] = "Unable to read source file";

}  // namespace messages
