// The fields each function needs, from its defaults to the hand-over to
// execution. Each step returns the step that follows it.
#include <cstring>

#include "func/fileops/fileops.h"
#include "func/input/fields.h"
#include "func/keys.h"
#include "func/list/list.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "main/stations.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

enum Step {
  kDefaults,
  kDirectoryPick,
  kFromDrive,
  kFromDirectory,
  kFromFile,
  kSubDirectories,
  kFileSearch,
  kFileSelection,
  kToDrive,
  kToDirectory,
  kToFile,
  kToExecution,
  kToFunctionMenu
};

enum Files { kNoFiles, kSearch, kSelection };

// The stations a function goes through and the defaults it starts with.
struct Stations {
  bool directory_pick;  // the directory list is offered
  bool own_tree;        // a from drive other than the loaded one is scanned
  Step after_from_drive;
  bool from_file;        // the from file name is asked; else it is "*.*"
  bool to_file_follows;  // a wild from file name blanks the to file name
  bool sub_question;     // "Include Sub Directories"
  Files files;           // the files found are listed, or selected
  bool listing_only;     // the listing is the whole function
  bool to_drive;
  bool to_directory;
  // Restore's fields: the home directory as the target, a picked directory
  // as the to directory, a to file name left blank as "*.*".
  bool restore;
  bool from_diskette;      // the from drive starts as A:
  bool to_diskette;        // the to drive starts as A:
  bool all_files_default;  // the from file name starts as "*.*"
};

// clang-format off
const Stations kStations[10] = {
  // pick  tree   after from drive  file   follows sub    files        list   to dr  to dir restore from A to A   *.*
  {true,  true,  kFromDirectory,   true,  false,  true,  kSearch,     false, true,  false, false,  false, true,  true},   // 0 Backup
  {true,  false, kSubDirectories,  true,  false,  true,  kNoFiles,    false, true,  true,  true,   true,  false, false},  // 1 Restore
  {true,  true,  kFromDirectory,   true,  true,   false, kSelection,  false, true,  true,  false,  false, true,  true},   // 2 Copy
  {true,  true,  kFromDirectory,   true,  true,   true,  kSearch,     false, true,  true,  false,  false, true,  true},   // 3 Xcopy
  {true,  true,  kFromDirectory,   true,  false,  false, kSearch,     true,  false, false, false,  false, false, true},   // 4 File Dir
  {false, false, kToDrive,         false, false,  false, kNoFiles,    false, true,  false, false,  true,  true,  false},  // 5 DiskCopy
  {true,  true,  kFromDirectory,   true,  false,  false, kSelection,  false, false, false, false,  false, false, false},  // 6 Erase
  {true,  true,  kFromDirectory,   true,  false,  false, kNoFiles,    false, false, false, false,  false, false, false},  // 7 Create
  {true,  true,  kFromDirectory,   true,  false,  false, kNoFiles,    false, false, false, false,  false, false, false},  // 8 Resize
  {true,  true,  kFromDirectory,   false, false,  false, kNoFiles,    false, false, false, false,  false, false, true},   // 9 Tree
};
// clang-format on

// The function being worked on, taken once: the code itself is "9" while
// a list shows directories.
const Stations* fn;

// A blank-padded field of the given width holding text, with its NUL.
void FieldSet(char* field, short width, const char* text) {
  StrBlank(field, 1, width);
  std::memcpy(field, text, std::strlen(text));
}

void ShowName(const char* field, short row) { String_Show(field, 30, row, 30, tclr, page); }
void ShowDrive(const char* field, short row) { String_Show(field, 2, row, 30, tclr, page); }
void ClearMessage() { ClrArea(12, 13, bclr, 54); }

void EmptyWork() {
  StrBlank(work_str, 1, 128);
  work_str[0] = '\0';
  StrBlank(dir_path, 1, 50);
  dir_path[0] = '\0';
}

// dir_path from the from drive and directory, made current.
void FromPathCurrent() {
  short blank;

  dir_path[0] = '\0';
  PathBuild(dir_path, dr_spec);
  StrBlankCheck(search_dir, 50, &blank);
  if (search_dir[0] != '\0' && blank == 0)
    PathBuild(dir_path, search_dir);
  else
    std::strcat(dir_path, "\\");
  Change_Dir_Path(drive_no, dir_path);
}

void ShowCurrentDirectory() {
  StrBlank(path_hold, 1, 50);
  dos::_getdcwd(drive_no, path_hold, 50);
  CurDirPrint(path_hold, 15, 22);
}

Step Defaults() {
  char drive_text[3] = {drive_letters[cur_drv_no - 1], ':', '\0'};

  dir_switch = 0;
  sub_switch = 0;
  FieldSet(dr_spec, 2, fn->from_diskette ? "A:" : drive_text);
  if (fn->restore) {
    StrCopy(to_dr_spec, cur_dir, 1, 2, 1);
    FieldSet(to_search_dir, 50, "");
    if (std::strlen(path_hold) > 3)
      std::memcpy(to_search_dir, path_hold + 3, std::strlen(path_hold + 3));
    FieldSet(to_searchfile, 50, "*.*");
    ShowDrive(to_dr_spec, 8);
    ShowName(to_search_dir, 9);
    ShowName(to_searchfile, 10);
  } else if (fn->to_diskette) {
    FieldSet(to_dr_spec, 2, "A:");
    ShowDrive(to_dr_spec, 8);
  }
  if (fn->all_files_default) {
    FieldSet(searchfile, 50, "*.*");
    ShowName(searchfile, 7);
  }
  ShowDrive(dr_spec, 5);
  return fn->directory_pick ? kDirectoryPick : kFromDrive;
}

Step DirectoryPick() {
  dir_switch = 3;
  type_switch = 0;
  StrCopy(dos_func_code_sav, dos_func_code, 1, 1, 1);
  FieldSet(dos_func_code, 1, "9");
  EnvShowBuild();
  env_page_num = 0;
  ShowDir();
  rw = 17;
  cl = 4;
  ShowItemSelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  StrCopy(dos_func_code, dos_func_code_sav, 1, 1, 1);

  if (ilen == 1) {
    for (short row = 9; row <= 10; row++) {
      gfx::_settextposition(row, 30);
      WrtStrVarLen(vline, bclr, page, 31);
    }
    // The entry under the highlight, within the list as the picker reads it.
    const short picked = rw + env_page_num - 17;
    DriveDir(showarr[picked < 299 ? picked : 299], dr_wrk, search_dir, 50);
    ShowDrive(dr_spec, 5);
    if (fn->restore) {
      StrCopy(to_search_dir, search_dir, 1, 50, 1);
      ShowName(to_search_dir, 9);
    } else {
      ShowName(search_dir, 6);
    }
  }
  return kFromDrive;
}

Step FromDrive() {
  from_copy_bytes = 0;
  to_copy_bytes = 0;
  pgdn = 0;
  EmptyWork();
  dir_switch = 0;
  InpDrive(dr_spec, 12, 13, 56, 0, 5, 30, "Enter From Drive Spec., Such As C:, PGDN or ESC");
  ClearMessage();
  if (ilen == 0) return kToFunctionMenu;
  pgdn = ch;

  if (fn->own_tree && drive_no != cur_drv_no) {
    StrCopy(dos_func_code_sav, dos_func_code, 1, 1, 1);
    Reset_Drive(drive_no);
    cur_drv_no = drive_no;
    StrCopy(dos_func_code, dos_func_code_sav, 1, 1, 1);
    return kDirectoryPick;
  }

  bytes_to_copy = 0;
  PathBuild(dir_path, dr_spec);
  from_drive = drive_no;
  fr_drive = drive_no;
  return fn->after_from_drive;
}

Step FromDirectory() {
  short blank;

  type_switch = 1;
  if (pgdn != kPgDn) {
    InpDir(search_dir, 12, 13, 56, 0, 6, 30, "Enter From Directory,PGDN or ESC", &k);
    ClearMessage();
    if (ilen == 0 && l == 0) {
      ShowName(search_dir, 6);
      return kFromDrive;
    }
    pgdn = ch;
  }

  StrBlankCheck(search_dir, 50, &blank);
  if (search_dir[0] != '\0' && blank == 0) {
    PathBuild(dir_path, search_dir);
    dir_switch = 0;
  } else {
    dir_switch = 1;
    ShowName(search_dir, 6);
  }

  StrTerm(work_str, 128, &ilen);
  ShowCurrentDirectory();
  if (!fn->from_file) {
    FieldSet(searchfile, 50, "*.*");
    ShowName(searchfile, 7);
    dir_switch = 1;
    show_num = 0;
    type_switch = 0;
    return kToExecution;
  }
  return kFromFile;
}

Step FromFile() {
  short blank;

  if (pgdn != kPgDn) {
    InpFile(searchfile, 12, 13, 56, 0, 7, 30, "Enter From File Name , Wild Cards or ESC");
    ClearMessage();
    if (ilen == 0 && l == 0) {
      EmptyWork();
      PathBuild(work_str, dr_spec);
      PathBuild(dir_path, dr_spec);
      pgdn = 0;
      return kFromDirectory;
    }
  }

  StrBlankCheck(searchfile, 50, &blank);
  if (blank == 1 || searchfile[0] == '\0') {
    FieldSet(searchfile, 50, "*.*");
    ShowName(searchfile, 7);
  } else if (fn->to_file_follows &&
             (std::strchr(searchfile, '*') != nullptr || std::strchr(searchfile, '?') != nullptr)) {
    Str_Blank_Show(to_searchfile, 50, 30, 10, 30, tclr, page);
  }

  if (fn->sub_question) return kSubDirectories;
  ClrArea(29, 4, bclr, 74);
  return kFileSearch;
}

Step SubDirectories() {
  SubDirAsk();
  return fn->files == kSearch ? kFileSearch : kToDrive;
}

Step FileSearch() {
  if (fn->files == kSelection) return kFileSelection;

  show_num = 0;
  if (fn->sub_question && sub_switch == 1) {
    dir_bytes = 0;
    type_switch = 0;
    dir_switch = 3;
  }
  if (fn->listing_only) dir_switch = 1;
  if (fn->files == kNoFiles) return kToExecution;

  FromPathCurrent();
  FuncFile(searchfile);
  CopySizeRebuild(fr_drive, &from_copy_bytes);
  bytes_copy_save = bytes_to_copy;
  show_num_save = show_num;
  dir_switch = fn->listing_only ? 1 : 3;
  ShowDir();
  return fn->listing_only ? kToFunctionMenu : kToDrive;
}

Step FileSelection() {
  short blank;

  show_num = 0;
  dir_bytes = 0;
  FromPathCurrent();
  ShowName(searchfile, 7);
  FuncFile(searchfile);
  // Copy and Erase work on the files the list names, never on one beyond it.
  ListCutToListed();
  bytes_copy_save = bytes_to_copy;
  for (short i = 0; i <= ListLast(); i++) StrTerm(showarr[i], 50, &ilen);

  dir_switch = 3;
  env_page_num = 0;
  StrCopy(dos_func_code_sav, dos_func_code, 1, 1, 1);
  FieldSet(dos_func_code, 1, "9");
  ShowDir();
  rw = 17;
  cl = 4;
  show_num_save = show_num;
  StrBlankCheck(showarr[0], 50, &blank);
  if (showarr[0][0] != '\0' && blank == 0)
    ShowCopySelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  StrCopy(dos_func_code, dos_func_code_sav, 1, 1, 1);
  CopySizeRebuild(fr_drive, &from_copy_bytes);

  if (drive_no == 1 || drive_no == 2) {
    StrCopy(to_dr_spec, dr_spec, 1, 2, 1);
  } else {
    FieldSet(to_dr_spec, 2, "A:");
  }
  ShowDrive(to_dr_spec, 8);

  if (show_num == show_num_save) {
    ShowName(searchfile, 7);
    dir_switch = 0;
  } else {
    dir_switch = 3;
    StrCopy(dos_func_code_sav, dos_func_code, 1, 1, 1);
    FieldSet(dos_func_code, 1, "9");
    ShowDir();
    StrCopy(dos_func_code, dos_func_code_sav, 1, 1, 1);
    dir_path[0] = '\0';
    PathBuild(dir_path, dr_spec);
    PathBuild(dir_path, search_dir);
    Change_Dir_Path(drive_no, dir_path);
  }
  return kToDrive;
}

Step ToDrive() {
  pgdn = 0;
  if (!fn->to_drive) return kToExecution;
  to_copy_bytes = 0;
  StrBlank(work_str, 1, 128);
  work_str[0] = '\0';
  InpDrive(to_dr_spec, 12, 13, 56, 0, 8, 30, "Enter To Drive Spec., Such As A:, PGDN or ESC");
  ClearMessage();
  // The listing's word that it is only part of the files found.
  ClrArea(13, 13, bclr, 54);
  // Back to the station before.
  if (ilen == 0) return fn->after_from_drive == kToDrive ? kFromDrive : kFromFile;

  pgdn = ch;
  t_drive = drive_no;
  // Restore and DiskCopy search no files: the list still holds another
  // function's, and its total would stand unlabelled on the status line.
  if (fn->files != kNoFiles) CopySizeRebuild(drive_no, &to_copy_bytes);
  bytes_to_copy = to_copy_bytes;
  if (!fn->to_directory) return kToExecution;
  return kToDirectory;
}

Step ToDirectory() {
  type_switch = 1;
  dir_switch = 0;
  if (pgdn != kPgDn) {
    InpDir(to_search_dir, 12, 13, 56, 0, 9, 30, "Enter To Directory, PGDN or ESC", &k);
    ClearMessage();
    if (ilen == 0 && l == 0) {
      ShowName(to_search_dir, 9);
      return kToDrive;
    }
    pgdn = ch;
  }

  if (l != 1) StrCopy(dir_path, to_search_dir, 1, 50, 1);
  /* trimmed over the whole field: a picked directory may be longer than
     the 30 characters shown, and a cut one would name another directory */
  StrTerm(to_search_dir, 50, &ilen);
  ShowCurrentDirectory();
  if (show_num != show_num_save) dir_switch = 4;

  StrComp(searchfile, "*.*", 1, 3, 1, 0);
  return comp_result == 0 ? kToExecution : kToFile;
}

Step ToFile() {
  if (pgdn != kPgDn) {
    InpFile(to_searchfile, 12, 13, 56, 0, 10, 30, "Enter To File Name , Wild Cards or ESC");
    ClearMessage();
    if (ilen == 0 && l == 0) {
      StrBlank(work_str, 1, 128);
      work_str[0] = '\0';
      PathBuild(work_str, to_dr_spec);
      pgdn = 0;
      return kToDirectory;
    }
  }
  if (l == 1 && fn->restore) {
    FieldSet(to_searchfile, 50, "*.*");
    ShowName(to_searchfile, 10);
  }
  return kToExecution;
}

}  // namespace

Station ParamEntry() {
  fn = &kStations[dos_func_code[0] - '0'];
  Step step = kDefaults;
  for (;;) {
    switch (step) {
      case kDefaults:
        step = Defaults();
        break;
      case kDirectoryPick:
        step = DirectoryPick();
        break;
      case kFromDrive:
        step = FromDrive();
        break;
      case kFromDirectory:
        step = FromDirectory();
        break;
      case kFromFile:
        step = FromFile();
        break;
      case kSubDirectories:
        step = SubDirectories();
        break;
      case kFileSearch:
        step = FileSearch();
        break;
      case kFileSelection:
        step = FileSelection();
        break;
      case kToDrive:
        step = ToDrive();
        break;
      case kToDirectory:
        step = ToDirectory();
        break;
      case kToFile:
        step = ToFile();
        break;
      case kToExecution:
        return kExecution;
      case kToFunctionMenu:
        return kFunctionMenu;
    }
  }
}
