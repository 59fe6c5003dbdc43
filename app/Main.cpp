// Process entry; the application object lives in app/Application.cpp.
int main() { return 0; }
