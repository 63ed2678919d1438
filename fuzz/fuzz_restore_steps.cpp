// libFuzzer target: restore from a keeping folder after its record is read,
// the steps that move files: the record's paths are checked, the folders on
// the way walked, the kept file compared and moved back. The input lays out a
// tree, then gives the record:
//   f PATH [SECONDS.NANOSECONDS]   a file (holding "F:" and its real path), its mtime
//   d PATH                         a folder
//   l PATH TARGET                  a symbolic link
//   p PATH                         a FIFO
//   --                             the rest is /keep/vaskord-moves.tsv
// Folders on the way are made as needed. Every path, and every path the
// record names, lies in a tmpfs that is the process's root (a chroot in a
// mount namespace of its own, in a user namespace when not run as root), so
// no input can reach a file of the system. Besides not crashing:
//   - no file or link is lost or made twice: those laid out are there
//     after, each once, wherever restore put them;
//   - a song reported restored is now the file kept for it (or the link, as
//     a move takes a link), at its original path, reached through no
//     symbolic link, and nothing is left where it was kept.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/SongMove.h"
#include "core/SongRestore.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders libFuzzer reads and writes (corpus, dictionary, findings, the
// working folder), bound into the sandbox at their own paths, with the
// sandbox's folders above them.
std::vector<std::string>& outsideFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool isOutsideFolder(const fs::path& path) {
    for (const std::string& folder : outsideFolders()) {
        if (path == folder) {
            return true;
        }
    }
    return false;
}

// Whether `path`, links followed, lies in one of libFuzzer's folders.
bool inOutsideFolder(const fs::path& path) {
    std::error_code error;
    const std::string real = fs::weakly_canonical(path, error).string();
    for (const std::string& folder : outsideFolders()) {
        if (real == folder || real.starts_with(folder + "/")) {
            return true;
        }
    }
    return error.operator bool();
}

bool holdsOutsideFolder(const fs::path& path) {
    for (const std::string& folder : outsideFolders()) {
        if (folder.starts_with(path.string() + "/")) {
            return true;
        }
    }
    return false;
}

// Into a tmpfs as the root of a mount namespace of our own. libFuzzer's own
// files stay reachable at their paths: every folder its arguments name.
void enterSandbox(int argc, char** argv) {
    std::vector<std::string>& folders = outsideFolders();
    folders.push_back(fs::current_path());
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.starts_with("-")) {
            const std::size_t equals = argument.find('=');
            argument = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
        }
        std::error_code error;
        if (argument.empty() || !fs::exists(fs::path(argument).parent_path(), error)) {
            continue;
        }
        const fs::path path = fs::absolute(argument);
        folders.push_back(fs::is_directory(path, error) ? path.string()
                                                        : path.parent_path().string());
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            std::perror("unshare (user namespaces needed when not root)");
            std::abort();
        }
        writeFile("/proc/self/setgroups", "deny");
        writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        std::perror("unshare");
        std::abort();
    }
    char where[] = "/tmp/vaskord-fuzz-XXXXXX";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mkdtemp(where) == nullptr ||
        ::mount("tmpfs", where, "tmpfs", 0, "size=64m,mode=0755") != 0) {
        std::perror("sandbox");
        std::abort();
    }
    for (const std::string& folder : folders) {
        const std::string inside = where + folder;
        std::error_code error;
        fs::create_directories(inside, error);
        if (::mount(folder.c_str(), inside.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            std::perror(folder.c_str());
            std::abort();
        }
    }
    // The system's programs, read only, for the symbolizer of the reports:
    // /usr, and the links to it a merged /usr has at the root.
    const std::string usr = where + std::string("/usr");
    fs::create_directories(usr);
    if (::mount("/usr", usr.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, usr.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::perror("/usr");
        std::abort();
    }
    folders.push_back("/usr");
    for (const char* link : {"/bin", "/lib", "/lib64"}) {
        std::error_code error;
        if (fs::is_symlink(link, error)) {
            fs::create_symlink(fs::read_symlink(link), where + std::string(link), error);
            folders.push_back(link);
        }
    }
    const std::string cwd = fs::current_path();
    if (::chdir(where) != 0 || ::chroot(".") != 0 || ::chdir(cwd.c_str()) != 0) {
        std::perror("chroot");
        std::abort();
    }
}

// Empties the sandbox but for libFuzzer's folders.
void clearSandbox(const fs::path& folder = "/") {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (isOutsideFolder(entry.path())) {
            continue;
        }
        if (holdsOutsideFolder(entry.path())) {
            clearSandbox(entry.path());
        } else {
            fs::remove_all(entry.path());
        }
    }
}

// Makes the folders above `path`; false when one cannot be.
bool makeParents(const std::string& path) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    return !error;
}

// Lays out the tree; the files made, by marker.
std::map<std::string, int> layOut(const std::string& setup) {
    std::map<std::string, int> files;
    std::istringstream lines(setup);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 3 || line[1] != ' ' || line.find('\0') != std::string::npos) {
            continue;
        }
        std::string rest = line.substr(2);
        std::string extra;
        if (const std::size_t space = rest.find(' '); space != std::string::npos) {
            extra = rest.substr(space + 1);
            rest.resize(space);
        }
        const std::string path = "/" + rest;
        if (!makeParents(path) || inOutsideFolder(fs::path(path).parent_path())) {
            continue;
        }
        switch (line[0]) {
            case 'f': {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
                if (fd < 0) {
                    break;
                }
                // Where the file is, links on the way followed: the path
                // restore names it by.
                const std::string marker = "F:" + fs::canonical(path).string();
                if (::write(fd, marker.data(), marker.size()) != ssize_t(marker.size())) {
                    std::abort();
                }
                long long seconds = 0;
                long nanoseconds = 0;
                if (std::sscanf(extra.c_str(), "%lld.%9ld", &seconds, &nanoseconds) == 2 &&
                    nanoseconds >= 0) {
                    const timespec time{static_cast<time_t>(seconds), nanoseconds};
                    const timespec times[2] = {time, time};
                    ::futimens(fd, times);
                }
                ::close(fd);
                ++files[marker];
                break;
            }
            case 'd':
                ::mkdir(path.c_str(), 0755);
                break;
            case 'l':
                if (::symlink(extra.c_str(), path.c_str()) == 0) {
                    ++files["L:" + extra];
                }
                break;
            case 'p':
                ::mkfifo(path.c_str(), 0644);
                break;
            default:
                break;
        }
    }
    return files;
}

std::string recordPath() {
    return std::string("/keep/") + vaskord::kMoveRecordName;
}

// Every marked file in the tree but the record (whose text is the input's),
// by marker, and every link, by target; FIFOs are never opened.
std::map<std::string, int> filesNow() {
    std::map<std::string, int> files;
    for (auto it = fs::recursive_directory_iterator("/"); it != fs::recursive_directory_iterator();
         ++it) {
        if (isOutsideFolder(it->path())) {
            it.disable_recursion_pending();
        } else if (it->symlink_status().type() == fs::file_type::regular &&
                   it->path() != recordPath()) {
            const std::string text = readFile(it->path());
            if (text.starts_with("F:")) {
                ++files[text];
            }
        } else if (it->symlink_status().type() == fs::file_type::symlink) {
            ++files["L:" + fs::read_symlink(it->path()).string()];
        }
    }
    return files;
}

bool reachedWithoutLinks(const std::string& path) {
    std::string sofar;
    for (const fs::path& part : fs::path(path).relative_path()) {
        sofar += "/" + part.string();
        struct stat st {};
        if (::lstat(sofar.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enterSandbox(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n--\n");
    const std::string setup = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string record = split == std::string::npos ? input : input.substr(split + 4);

    clearSandbox();
    ::mkdir("/keep", 0755);
    const std::map<std::string, int> before = layOut(setup);
    struct stat st {};
    if (::lstat(recordPath().c_str(), &st) != 0) {
        writeFile(recordPath(), record);
    }
    const vaskord::RestoreReport report = [](const vaskord::RestoredSong& song) {
        if (song.result != vaskord::RestoredSong::Result::Restored) {
            return;
        }
        struct stat kept {};
        struct stat back {};
        // Rule 2: a link a move took as a link comes back as one.
        if (::lstat(song.keptAt.c_str(), &kept) == 0 ||
            ::lstat(song.original.c_str(), &back) != 0 ||
            (!S_ISLNK(back.st_mode) &&
             (!S_ISREG(back.st_mode) ||
              readFile(song.original) !=
                  "F:" + fs::path(song.keptAt).lexically_normal().string())) ||
            !reachedWithoutLinks(fs::path(song.original).parent_path())) {
            std::abort();  // not the kept file at its place, or reached through a link
        }
    };
    try {
        vaskord::restoreMovedSongs(QStringLiteral("/keep"), report);
    } catch (const std::exception&) {
        // A record that cannot be read at all is refused whole.
    }
    if (filesNow() != before) {
        std::abort();  // a file was lost or made twice
    }
    return 0;
}
