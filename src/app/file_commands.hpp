#pragma once
// The file commands: storing bytes the page built, reading a file's bytes, revealing a file in
// the desktop's file manager.
#include <locale.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune {

Reply write_file_command(const CommandArgs& args);
Reply read_file_bytes_command(const CommandArgs& args);
Reply show_in_folder_command(const CommandArgs& args);

namespace files {

// The largest file read_file_bytes reads. Its reply lists every byte as a decimal number, up to
// four bytes of text for one byte of the file: a file of this size takes up to 1.25 GiB of memory
// (file and reply) while it is answered.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;
// The largest old content an in-place write keeps a copy of, to put it back after a failure.
inline constexpr std::uint64_t kMaxOldContentBytes = std::uint64_t{1} << 30;
// How long an in-place write waits for another writer of the same file to finish.
inline constexpr std::chrono::seconds kLockPatience{60};

// Failure texts of our own, after the command's prefix ("读取文件失败: " and so on).
inline constexpr const char* kNulInPathText = "路径中含有空字符(U+0000)，无法使用；请重新选择文件或保存位置";
inline constexpr const char* kNotARegularFileText =
    "不是普通文件(可能是管道、设备或套接字)，无法读取；请选择一个数据文件";
inline constexpr const char* kFileTooLargeText = "文件超过 256 MiB 的读取上限；请减小文件(例如拆分为几个文件)后重试";
inline constexpr const char* kReadWouldWaitText =
    "读取该文件需要等待新数据(可能是系统的特殊文件)，已取消；请选择一个数据文件";
inline constexpr const char* kPipeWithoutReaderText =
    "目标是一个没有读取方的管道，写入将一直等待，已取消；请选择普通文件作为保存位置";
inline constexpr const char* kOldFileTooLargeText =
    "原文件超过 1 GiB (1024 MiB)，无法在保留原内容的前提下覆盖；请另选保存位置";
inline constexpr const char* kFileLockedText =
    "该文件正被其他窗口或程序写入，等待 60 秒后仍未结束，已取消写入；请稍后重试，或另选保存位置";
// Appended to the system's message when a failed in-place write could not put the old bytes back.
inline constexpr const char* kOldContentLostText = "；原文件内容未能恢复，请检查该文件";

// Takes the exclusive write lock of the open file `fd` (flock: it belongs to the open file, so
// other processes and other threads that open the file themselves wait for it), waiting at most
// `patience`. True when it is taken, or when the file system has no such locks; false when
// another holder kept it all that time.
bool lock_for_writing(int fd, std::chrono::milliseconds patience);

// The system's message for an error number in the user's language, in the form
// "No such file or directory (os error 2)" ("没有那个文件或目录 (os error 2)" for a user whose
// locale is zh_CN.UTF-8). The user's language is read from the environment as the system's own
// tools read it (LC_ALL, LC_MESSAGES, LANG), whatever the process has set as its own locale;
// where that locale or its translation is missing, the message is the English one.
std::string os_error_text(int code);
// The same with the messages of a given locale (English when it is null).
std::string os_error_text(int code, locale_t messages);

// The file:// URI of an absolute path: every byte except unreserved characters and "/"
// percent-encoded ("/tmp/a b" -> "file:///tmp/a%20b").
std::string file_uri(std::string_view absolute_path);

// The folder that holds a path ("/a/b/c" -> "/a/b", "/a" -> "/"); trailing "/" are ignored.
std::string parent_folder(std::string_view absolute_path);

}  // namespace files
}  // namespace orlune
