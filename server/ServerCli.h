#pragma once

namespace kanafall::server {

// The kanafall-server command line: `serve` and the operator commands on the same database.
class ServerCli {
  public:
    static int Run(int argc, char** argv);
};

}  // namespace kanafall::server
