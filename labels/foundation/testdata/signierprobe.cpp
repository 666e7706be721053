// A program that does nothing: the update tests sign it with their own certificate.
int main() { return 0; }
