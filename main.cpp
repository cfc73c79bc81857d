// dialwise: a desktop monitor for bench digital multimeters.
#include "core/program.h"

int main(int argc, char** argv) { return dialwise::main_program(argc, argv); }
