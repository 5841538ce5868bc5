// A filesystem that is full, for the tests of saves: a small tmpfs mounted over a folder in a
// child process with a mount namespace of its own (as root directly, else in a user namespace
// of its own), so that the mount vanishes with the child, and filled to its last block.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace fullfs {

inline bool EnterOwnMountNamespace()
{
    if (geteuid() == 0)
        return unshare(CLONE_NEWNS) == 0 &&
               mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a child: mounts a tmpfs of 64 KiB over `folder` (which must exist), runs `prepare` there,
// fills what is left, runs `body` and hands back what it returns. Nothing when no such
// filesystem can be made here.
inline bool InFullFilesystem(const std::string& folder, const std::function<void()>& prepare,
                             const std::function<std::string()>& body, std::string& result)
{
    const std::string report = folder + ".report";
    const pid_t child = fork();
    if (child == 0) {
        if (!EnterOwnMountNamespace() ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(3);
        prepare();
        if (std::FILE* fill = std::fopen((folder + "/fill").c_str(), "wb")) {
            const std::string block(4096, '0');
            while (std::fwrite(block.data(), 1, block.size(), fill) == block.size()) {
            }
            std::fclose(fill);
        }
        const std::string text = body();
        umount(folder.c_str());
        std::ofstream(report) << text;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(report.c_str());
    result = text.str();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace fullfs
