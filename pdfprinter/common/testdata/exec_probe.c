/* Test program started as a printer's command on a finished file: it writes the command line it
   got and its first argument into "<first argument>.seen". The file appears whole: it is written
   under another name and renamed when it is complete, so that a test may read it once it exists. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  char out[MAX_PATH + 8], part[MAX_PATH + 16];
  FILE* f;
  if (argc < 2 || strlen(argv[1]) >= MAX_PATH) return 1;
  strcpy(out, argv[1]);
  strcat(out, ".seen");
  strcpy(part, out);
  strcat(part, ".part");
  f = fopen(part, "wb");
  if (!f) return 1;
  fprintf(f, "%s\n%s\n%d", GetCommandLineA(), argv[1], argc);
  if (fclose(f) != 0) return 1;
  return MoveFileExA(part, out, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
