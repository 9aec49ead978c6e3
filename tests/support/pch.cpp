// Compiles the test framework's precompiled header that every test program
// reuses; it has no code of its own.
