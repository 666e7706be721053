/* The resource library holds resources only; this file gives the linker a module to build. */
int qfxr232_resources_only;
