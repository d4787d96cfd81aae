#include "netmodem/source_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace netmodem {

namespace {

using Maker = CallSource* (*)(const Listener&, const std::string&);

// A way in whose module could not be loaded: listening on it fails, saying
// why.
class UnloadedSource : public CallSource {
 public:
  UnloadedSource(Listener where, std::string why)
      : CallSource(std::move(where)), why_(std::move(why)) {}
  bool AcceptOne(double) override { return false; }
  std::unique_ptr<Caller> TakeCaller(double) override { return nullptr; }

 protected:
  bool Start(std::string& error) override {
    error = why_;
    return false;
  }

 private:
  const std::string why_;
};

// The folder the running program is in.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

// The module's maker, loaded once (and kept for the run); null with the
// reason in `error`.
Maker LoadMaker(const std::string& module, const char* symbol, std::string& error) {
  for (const std::string& folder : {ProgramFolder(), std::string(VEKO_MODULE_DIR)}) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + module;
    if (::access(path.c_str(), R_OK) != 0) continue;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      error = module + " cannot be loaded: " + (why != nullptr ? why : "unknown reason");
      return nullptr;
    }
    if (auto maker = reinterpret_cast<Maker>(::dlsym(handle, symbol))) return maker;
    error = module + " is not this board's module";
    return nullptr;
  }
  error = module + " is not installed (looked beside the program and in " VEKO_MODULE_DIR ")";
  return nullptr;
}

}  // namespace

std::unique_ptr<CallSource> NewModuleSource(const Listener& where, const std::string& option) {
  const bool ssh = where.kind == Listener::Kind::kSsh;
  Maker maker = ssh ? VekoNewSshSource : VekoNewWebSource;
  std::string error;
  if (maker == nullptr) {
    maker = ssh ? LoadMaker("veko_ssh.so", "VekoNewSshSource", error)
                : LoadMaker("veko_web.so", "VekoNewWebSource", error);
  }
  if (maker == nullptr) {
    return std::make_unique<UnloadedSource>(where, (ssh ? "SSH: " : "web: ") + error);
  }
  return std::unique_ptr<CallSource>(maker(where, option));
}

}  // namespace netmodem
