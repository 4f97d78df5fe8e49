// Carrying out a filled-in function: the command line builders, which compose
// work_str from the field values, and the runner that confirms and runs it.
#pragma once

// Terminates the fields, builds the line, starts the estimator for a diskette
// target, confirms and runs. *status: 0 when nothing ran (cancelled,
// abandoned, refused) or after a resize, 1 otherwise.
void StrExec(short* status);

// Each composes work_str from the terminated fields and sets the current
// drive and directory its command needs.
void BackBuild();
void RestBuild();
void CopyBuild();  // Copy and Xcopy; leaves the to path in dir_path
void DiskCopyBuild();
void EraseBuild();
void TreeBuild();
void FileCreatePath();
