/*
 * Hands the command line to ServerCli and returns its exit code.
 */
#include "ServerCli.h"

int main(int argc, char** argv) {
    return kanafall::server::ServerCli::Run(argc, argv);
}
