// Placeholder until the command interpreter lands.
int main() { return 0; }
