// Carries the shared precompiled header; every other target reuses it.
