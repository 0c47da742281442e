// The file the suites' precompiled headers are made with; it holds nothing of its own.
