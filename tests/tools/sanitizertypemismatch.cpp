// Deletes an object through a base of another size that has no virtual destructor, a fault that
// AddressSanitizer reports as new-delete-type-mismatch. tools.sanitizer_type_mismatch passes only
// when the report is made: the check must stay on for our own code.
namespace {

struct Base
{
    int a = 0;
};

struct Derived : Base
{
    long long b[8] = {};
};

} // namespace

int main()
{
    Base* volatile object = new Derived;
    delete object;
    return 0;
}
