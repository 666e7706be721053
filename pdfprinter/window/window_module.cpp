// Keeps the library non-empty while its classes are added file by file.
namespace qfwindow {
int module_anchor = 0;
}
