#pragma once
// minizip, the zip reader and writer of sigrok sessions, opened (dlopen) when
// a session is first read or written: a process that never touches one (most
// ruva-cli commands) does not pay for loading it at start. Qt-free.

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace ruva::analyzer::files {

// The functions used, under their own names.
struct TZipLibrary {
  decltype(&::unzOpen2_64) unzOpen2_64 = nullptr;
  decltype(&::unzClose) unzClose = nullptr;
  decltype(&::unzLocateFile) unzLocateFile = nullptr;
  decltype(&::unzGetCurrentFileInfo64) unzGetCurrentFileInfo64 = nullptr;
  decltype(&::unzOpenCurrentFile) unzOpenCurrentFile = nullptr;
  decltype(&::unzReadCurrentFile) unzReadCurrentFile = nullptr;
  decltype(&::unzCloseCurrentFile) unzCloseCurrentFile = nullptr;
  decltype(&::zipOpen2_64) zipOpen2_64 = nullptr;
  decltype(&::zipOpenNewFileInZip64) zipOpenNewFileInZip64 = nullptr;
  decltype(&::zipWriteInFileInZip) zipWriteInFileInZip = nullptr;
  decltype(&::zipCloseFileInZip) zipCloseFileInZip = nullptr;
  decltype(&::zipClose) zipClose = nullptr;
};

// The library, opened on the first call (thread-safe); nullptr when it is not
// installed or lacks a function. Opened once for the life of the process.
const TZipLibrary* ZipLibrary();

// Why ZipLibrary() is nullptr, for a message.
inline constexpr const char* kNoZipLibrary = "the zip library (libminizip.so.1) cannot be loaded";

}  // namespace ruva::analyzer::files
