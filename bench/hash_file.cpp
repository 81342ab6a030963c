/*
 * Hashes one file with SHA-256 and reports only success, as exit status.
 */
#include "dorsk/base/crypto.h"

int main(int argc, char** argv) { return argc == 2 && dorsk::sha256_of_file(argv[1]) ? 0 : 1; }
