// A function that takes nothing and always returns 0.
int tarvikPlaceholder2();int tarvikPlaceholder2(){return 0;}
