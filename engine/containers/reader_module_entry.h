#pragma once
// The entry of a reader module (see reader_module.h), for its one source
// file that defines it:
//
//   ZURN_READER_MODULE({"mail", ReadMail}, {"mbox", ReadMbox})
//
// or, for the zip module, with its tools first:
//
//   ZURN_READER_MODULE_WITH_ZIP_TOOLS(&kTools, {"zip", ReadZip})
//
// and the program's help the module's readers may use (Host()).

#include "engine/containers/reader_module.h"

namespace zurn::containers::module {

// Set by the entry before any reader of the module runs.
inline const ReaderHost* g_host = nullptr;
inline const ReaderHost& Host() { return *g_host; }

}  // namespace zurn::containers::module

#define ZURN_READER_MODULE(...) ZURN_READER_MODULE_WITH_ZIP_TOOLS(nullptr, __VA_ARGS__)

#define ZURN_READER_MODULE_WITH_ZIP_TOOLS(tools, ...)                                                    \
  extern "C" __attribute__((visibility("default"))) const zurn::containers::ModuleReaders*             \
  zurn_reader_module(int interfaceVersion, const zurn::containers::ReaderHost* host) {                   \
    static const zurn::containers::ModuleReader readers[] = {__VA_ARGS__};                              \
    static const zurn::containers::ModuleReaders all{readers, sizeof readers / sizeof readers[0], tools}; \
    if (interfaceVersion != zurn::containers::kReaderModuleInterface || host == nullptr) return nullptr; \
    zurn::containers::module::g_host = host;                                                            \
    return &all;                                                                                        \
  }
