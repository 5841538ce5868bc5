// Placeholder; the scenes follow.
int main() { return 0; }
