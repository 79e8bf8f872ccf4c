// SPDX-License-Identifier: LGPL-2.1-or-later
// Preloaded into the programs that a cross build's tests run under qemu-user
// (cmake/qemu-user.sh). The build host cannot start a program of the target
// by itself, so an exec of one from an emulated program (a tool that restarts
// itself, a test that spawns a client) would fail with ENOEXEC. This library,
// built for the target, turns the exec of a program for its own machine into
// an exec of the qemu wrapper with the program and its arguments; every other
// program is executed as it is.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPreloadPrefix[] = "LD_PRELOAD=";
// The wrapper hands the preload to the emulated program with qemu's -E, so
// that the host's loader never sees ARM libraries.
constexpr char kForwardedPrefix[] = "OVELIN_QEMU_PRELOAD=";

struct Redirect {
    std::string wrapper;
    std::string shim;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

const char* envValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The ELF class and machine of the programs that this library runs in.
#if defined(__aarch64__)
constexpr unsigned char kOwnClass = ELFCLASS64;
constexpr unsigned kOwnMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned char kOwnClass = ELFCLASS32;
constexpr unsigned kOwnMachine = EM_ARM;
#else
#error "the exec shim is built for ARM targets only"
#endif

bool isTargetProgram(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char header[EI_NIDENT + 4] = {};
    const ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        return false;
    }
    const unsigned machine = header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8);
    return header[EI_CLASS] == kOwnClass && header[EI_DATA] == ELFDATA2LSB && machine == kOwnMachine;
}

// Fills `redirect` when `path` must run through the wrapper.
bool redirectFor(const char* path, char* const argv[], char* const envp[], Redirect& redirect) {
    const char* wrapper = envValue("OVELIN_QEMU_WRAPPER");
    const char* arch = envValue("OVELIN_QEMU_ARCH");
    const char* shim = envValue("OVELIN_QEMU_EXEC_SHIM");
    if (wrapper == nullptr || arch == nullptr || path == nullptr || !isTargetProgram(path)) {
        return false;
    }
    redirect.wrapper = wrapper;
    redirect.args = {wrapper, arch};
    if (shim != nullptr) {
        redirect.args.insert(redirect.args.end(), {"--exec-shim", shim});
    }
    redirect.args.insert(redirect.args.end(), {"-0", argv[0] != nullptr ? argv[0] : path, path});
    for (std::size_t i = 1; argv[0] != nullptr && argv[i] != nullptr; ++i) {
        redirect.args.emplace_back(argv[i]);
    }
    for (std::size_t i = 0; envp != nullptr && envp[i] != nullptr; ++i) {
        if (std::strncmp(envp[i], kPreloadPrefix, sizeof kPreloadPrefix - 1) == 0) {
            redirect.env.push_back(std::string(kForwardedPrefix) + (envp[i] + sizeof kPreloadPrefix - 1));
        } else if (std::strncmp(envp[i], kForwardedPrefix, sizeof kForwardedPrefix - 1) != 0) {
            redirect.env.emplace_back(envp[i]);
        }
    }
    for (std::string& arg : redirect.args) {
        redirect.argv.push_back(arg.data());
    }
    redirect.argv.push_back(nullptr);
    for (std::string& entry : redirect.env) {
        redirect.envp.push_back(entry.data());
    }
    redirect.envp.push_back(nullptr);
    return true;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int execve(const char* path, char* const argv[], char* const envp[]) {
    using Execve = int (*)(const char*, char* const[], char* const[]);
    static const Execve realExecve = real<Execve>("execve");
    Redirect redirect;
    if (redirectFor(path, argv, envp, redirect)) {
        return realExecve(redirect.wrapper.c_str(), redirect.argv.data(), redirect.envp.data());
    }
    return realExecve(path, argv, envp);
}

__attribute__((visibility("default"))) int execv(const char* path, char* const argv[]) {
    return execve(path, argv, environ);
}

__attribute__((visibility("default"))) int posix_spawn(pid_t* pid, const char* path,
                                                       const posix_spawn_file_actions_t* actions,
                                                       const posix_spawnattr_t* attributes, char* const argv[],
                                                       char* const envp[]) {
    using PosixSpawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                               char* const[], char* const[]);
    static const PosixSpawn realSpawn = real<PosixSpawn>("posix_spawn");
    Redirect redirect;
    if (redirectFor(path, argv, envp, redirect)) {
        return realSpawn(pid, redirect.wrapper.c_str(), actions, attributes, redirect.argv.data(),
                         redirect.envp.data());
    }
    return realSpawn(pid, path, actions, attributes, argv, envp);
}

}  // extern "C"
