/* A DLL with none of KORDEL's functions, for the test of a library that lacks them. */
__declspec(dllexport) int NotKordel(void) {
    return 0;
}
