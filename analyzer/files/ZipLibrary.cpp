/*
 * Loads minizip with dlopen and fills one static table with its functions, looked up by name; the
 * static pointer in ZipLibrary keeps the result of that single attempt, a failed one included, for
 * all later calls.
 */
#include "analyzer/files/ZipLibrary.h"

#include <dlfcn.h>

namespace ruva::analyzer::files {
namespace {

template <class F>
bool Find(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  return f != nullptr;
}

const TZipLibrary* Open() {
  // The handle is not closed, because the pointers in the table are valid only while the library
  // stays loaded.
  void* lib = ::dlopen("libminizip.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static TZipLibrary z;
  const bool ok = Find(lib, z.unzOpen2_64, "unzOpen2_64") && Find(lib, z.unzClose, "unzClose") &&
                  Find(lib, z.unzLocateFile, "unzLocateFile") &&
                  Find(lib, z.unzGetCurrentFileInfo64, "unzGetCurrentFileInfo64") &&
                  Find(lib, z.unzOpenCurrentFile, "unzOpenCurrentFile") &&
                  Find(lib, z.unzReadCurrentFile, "unzReadCurrentFile") &&
                  Find(lib, z.unzCloseCurrentFile, "unzCloseCurrentFile") &&
                  Find(lib, z.zipOpen2_64, "zipOpen2_64") &&
                  Find(lib, z.zipOpenNewFileInZip64, "zipOpenNewFileInZip64") &&
                  Find(lib, z.zipWriteInFileInZip, "zipWriteInFileInZip") &&
                  Find(lib, z.zipCloseFileInZip, "zipCloseFileInZip") &&
                  Find(lib, z.zipClose, "zipClose");
  // The first name not found ends the chain, and the partly filled table is not handed out.
  return ok ? &z : nullptr;
}

}  // namespace

const TZipLibrary* ZipLibrary() {
  static const TZipLibrary* const library = Open();
  return library;
}

}  // namespace ruva::analyzer::files
