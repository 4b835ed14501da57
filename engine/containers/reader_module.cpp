/*
 * Loads reader modules with dlopen from a place fixed relative to the running executable, and
 * sends reads to them. Module caches each attempt, failed or not, under a mutex. LoadReaderModule
 * checks the entry against the interface version. Callers get an error instead of a reader when a
 * module or reader is absent.
 */
#include "engine/containers/reader_module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

namespace zurn::containers {
namespace {

using Entry = const ModuleReaders* (*)(int interfaceVersion, const ReaderHost* host);

// Handed to every module's entry, lending its readers the program's ReadMember and WorthReading.
const ReaderHost kHost{ReadMember, WorthReading};

struct LoadedModule {
  const ModuleReaders* readers = nullptr;
  std::string error;
};

// Each module loaded once, on the first file that needs it, and kept (its
// readers may be running on other threads).
const LoadedModule& Module(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, LoadedModule, std::less<>> modules;
  std::lock_guard lock(mutex);
  if (auto it = modules.find(name); it != modules.end()) return it->second;
  // The entry exists before loading, so a failed load is cached and not retried; std::map keeps
  // references stable, so the returned one stays valid after unlocking.
  LoadedModule& loaded = modules[std::string(name)];
  std::error_code ec;
  // Linux's /proc/self/exe names the executable itself, so the module is found beside it whatever
  // the working directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    loaded.error = "the program's own place is unknown: " + ec.message();
  } else {
    loaded.readers = LoadReaderModule(ReaderModulePath(self.parent_path(), name), loaded.error);
  }
  return loaded;
}

}  // namespace

std::filesystem::path ReaderModulePath(const std::filesystem::path& programDirectory, std::string_view module) {
  return programDirectory / ".." / "lib" / "zurn" / ("zurn-" + std::string(module) + ".so");
}

const ModuleReaders* LoadReaderModule(const std::filesystem::path& path, std::string& error) {
  if (!path.is_absolute()) {
    error = path.string() + ": not an absolute path";
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than mid-read.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : path.string();
    return nullptr;
  }
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kReaderModuleEntry));
  const ModuleReaders* readers = entry != nullptr ? entry(kReaderModuleInterface, &kHost) : nullptr;
  if (readers == nullptr) {
    error = path.string() + ": not a reader module of this program's build";
    ::dlclose(handle);
    return nullptr;
  }
  return readers;
}

ReadOutcome ReadThroughModule(std::string_view module, std::string_view reader, FileIO& source,
                              ContainerBudget& budget, const InnerVisitor& visit) {
  const LoadedModule& loaded = Module(module);
  if (loaded.readers == nullptr) {
    return {ReadStatus::Damaged, "the " + std::string(module) + " reader can not be loaded: " + loaded.error};
  }
  for (size_t i = 0; i < loaded.readers->count; ++i) {
    const ModuleReader& r = loaded.readers->readers[i];
    // The first reader with that name is used.
    if (r.name == reader) return r.read(source, budget, visit);
  }
  return {ReadStatus::Damaged, "the " + std::string(module) + " module has no reader " + std::string(reader)};
}

const ZipMemberTools* ZipToolsOfModule(std::string& error) {
  const LoadedModule& loaded = Module("zip");
  if (loaded.readers == nullptr || loaded.readers->zip == nullptr) {
    error = "the zip reader can not be loaded: " +
            (loaded.readers == nullptr ? loaded.error : std::string("the zip module has no package tools"));
    return nullptr;
  }
  return loaded.readers->zip;
}

}  // namespace zurn::containers
