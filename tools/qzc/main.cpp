// qzc: the command-line front of libQZCoordinates (the commands are in qzc.cpp).
#include "commands.h"

int main(int argc, char** argv) { return qzc::Main(argc, argv); }
