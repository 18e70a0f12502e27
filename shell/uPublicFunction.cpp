namespace { int Placeholder = 0; }
