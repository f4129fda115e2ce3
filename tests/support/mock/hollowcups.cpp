// A libcups.so.2 that has none of libcups's functions: what the program
// finds when the library on the machine is not the one it was built for.
extern "C" int talvirekHollowCups() {
    return 0;
}
