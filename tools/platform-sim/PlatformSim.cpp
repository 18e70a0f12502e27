// filled in by the simulator's author
namespace { int Placeholder = 0; }
