/* Test program started as a printer's command on a finished file: it writes the command line it
   got and its first argument into "<first argument>.seen". */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  char out[MAX_PATH + 8];
  FILE* f;
  if (argc < 2 || strlen(argv[1]) >= MAX_PATH) return 1;
  strcpy(out, argv[1]);
  strcat(out, ".seen");
  f = fopen(out, "wb");
  if (!f) return 1;
  fprintf(f, "%s\n%s\n%d", GetCommandLineA(), argv[1], argc);
  fclose(f);
  return 0;
}
