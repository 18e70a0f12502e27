// The compiled-in resources live in this library; this unit keeps it from being empty.
namespace VantrelResources
{
extern const int Anchor = 0;
}
