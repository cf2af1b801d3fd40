// A client process for the helper's pipe tests: another program, optionally another user.
//
//   helper_pipe_probe <pipe name> [--uid N] [--request FILE] [--reply FILE] [--wait-file F]
//
// Drops to uid (and gid) N when given, opens the pipe, writes the request file's bytes (nothing
// without one), reads the reply to the end and writes it, byte for byte, to the reply file
// (standard output without one). Exit code 0 when the pipe opened; otherwise "open failed
// <code>" on standard output and exit code 3. With --wait-file, the request is written only once
// file F exists (the connection is open, and checked, before that).
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/pipe.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: helper_pipe_probe <pipe name> [--uid N] [--request FILE] [--reply FILE] "
                 "[--wait-file F]\n";
    return 2;
  }
  const std::string pipe = argv[1];
  std::string request;
  std::string replyFile;
  std::optional<uid_t> uid;
  std::string waitFile;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--uid") {
      uid = static_cast<uid_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else if (flag == "--request") {
      std::ifstream in(argv[i + 1], std::ios::binary);
      request.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (flag == "--reply") {
      replyFile = argv[i + 1];
    } else if (flag == "--wait-file") {
      waitFile = argv[i + 1];
    }
  }
  // Files are opened before the user changes: the test's folders are not the user's.
  std::ofstream replyOut;
  if (!replyFile.empty()) replyOut.open(replyFile, std::ios::binary | std::ios::trunc);
  if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) {
    std::perror("setuid");
    return 2;
  }
  auto stream = vusk::platform::openPipe(pipe);
  if (!stream) {
    std::cout << "open failed " << stream.code() << std::flush;
    return 3;
  }
  for (int i = 0; !waitFile.empty() && i < 6000 && ::access(waitFile.c_str(), F_OK) != 0; ++i)
    ::usleep(5000);
  if (!request.empty()) (*stream)->writeAll(request);
  const std::string reply = (*stream)->readToEnd().value_or("");
  if (replyOut.is_open())
    replyOut << reply;
  else
    std::cout << reply << std::flush;
  return 0;
}
