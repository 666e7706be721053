/* Gives the linker a module for a test DLL that holds resources only. */
int qf_probe_module;
